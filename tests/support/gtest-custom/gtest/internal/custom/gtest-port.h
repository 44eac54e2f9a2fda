// GoogleTest's own place for a platform's additions (gtest/internal/custom/gtest-port.h), found
// before the empty one in its source tree. The builds use the runtime's win32 thread model, which
// has no std::mutex or std::condition_variable; GoogleTest's Notification is built on them, so it
// gets one on a Win32 event here. The rest of GoogleTest's threading is Win32 already.
#ifndef GOOGLETEST_INCLUDE_GTEST_INTERNAL_CUSTOM_GTEST_PORT_H_
#define GOOGLETEST_INCLUDE_GTEST_INTERNAL_CUSTOM_GTEST_PORT_H_

#if defined(__MINGW32__) && !defined(_GLIBCXX_HAS_GTHREADS)

#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal
{

// Lets threads that a controller thread created start when it says so.
class Notification
{
  public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    ~Notification()
    {
        CloseHandle(event_);
    }

    void Notify()
    {
        SetEvent(event_);
    }
    void WaitForNotification()
    {
        WaitForSingleObject(event_, INFINITE);
    }

  private:
    HANDLE event_;
};

} // namespace testing::internal

#endif

#endif
