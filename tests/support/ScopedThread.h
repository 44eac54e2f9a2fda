// A second thread for a test, joined when it goes out of scope, and a lock for data the two
// threads share. The builds use the runtime's win32 thread model, which has no std::thread and no
// std::mutex: these stand in for them, on the system's own threads and slim locks.
#pragma once

#include "win/UniqueHandle.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace pellwick::tests
{

class ScopedThread
{
  public:
    explicit ScopedThread(std::function<void()> body)
        : body_(std::make_unique<std::function<void()>>(std::move(body)))
    {
        thread_.reset(CreateThread(nullptr, 0, &ScopedThread::run, body_.get(), 0, nullptr));
        if (!thread_)
        {
            throw std::runtime_error("CreateThread failed");
        }
    }
    ScopedThread(const ScopedThread&) = delete;
    ScopedThread& operator=(const ScopedThread&) = delete;
    ~ScopedThread()
    {
        join();
    }

    // Waits for the body to return; once.
    void join() noexcept
    {
        if (thread_)
        {
            WaitForSingleObject(thread_.get(), INFINITE);
            thread_.reset();
        }
    }

  private:
    static DWORD WINAPI run(void* body)
    {
        (*static_cast<std::function<void()>*>(body))();
        return 0;
    }

    std::unique_ptr<std::function<void()>> body_;
    pellwick::UniqueKernelHandle thread_;
};

// A slim reader/writer lock taken exclusively; for std::lock_guard.
class SlimLock
{
  public:
    SlimLock() noexcept = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    void lock() noexcept
    {
        AcquireSRWLockExclusive(&lock_);
    }
    void unlock() noexcept
    {
        ReleaseSRWLockExclusive(&lock_);
    }

  private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

} // namespace pellwick::tests
