// Sole owner of a GDI font.
#pragma once

#include <windows.h>

#include <utility>

namespace pellwick
{

class UniqueHfont
{
  public:
    UniqueHfont() noexcept = default;
    explicit UniqueHfont(HFONT owned) noexcept : font_(owned)
    {
    }
    UniqueHfont(const UniqueHfont&) = delete;
    UniqueHfont& operator=(const UniqueHfont&) = delete;
    UniqueHfont(UniqueHfont&& other) noexcept : font_(std::exchange(other.font_, nullptr))
    {
    }
    UniqueHfont& operator=(UniqueHfont&& other) noexcept
    {
        reset(std::exchange(other.font_, nullptr));
        return *this;
    }
    ~UniqueHfont()
    {
        reset();
    }

    HFONT get() const noexcept
    {
        return font_;
    }
    void reset(HFONT owned = nullptr) noexcept
    {
        if (font_ != nullptr && font_ != owned)
        {
            DeleteObject(font_);
        }
        font_ = owned;
    }

  private:
    HFONT font_ = nullptr;
};

} // namespace pellwick
