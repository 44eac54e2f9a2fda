// Sole owner of a reference to a loaded module.
#pragma once

#include <windows.h>

#include <utility>

namespace pellwick::standin
{

class UniqueModule
{
  public:
    UniqueModule() noexcept = default;
    explicit UniqueModule(HMODULE owned) noexcept : module_(owned)
    {
    }
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;
    UniqueModule(UniqueModule&& other) noexcept : module_(std::exchange(other.module_, nullptr))
    {
    }
    UniqueModule& operator=(UniqueModule&& other) noexcept
    {
        reset(std::exchange(other.module_, nullptr));
        return *this;
    }
    ~UniqueModule()
    {
        reset();
    }

    HMODULE get() const noexcept
    {
        return module_;
    }
    void reset(HMODULE owned = nullptr) noexcept
    {
        if (module_ != nullptr && module_ != owned)
        {
            FreeLibrary(module_);
        }
        module_ = owned;
    }

  private:
    HMODULE module_ = nullptr;
};

} // namespace pellwick::standin
