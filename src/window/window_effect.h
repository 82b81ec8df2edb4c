#pragma once
// The blurred, see-through background of one top-level window: the acrylic
// blur with a tint colour, the aero blur, or none. The accent policy is the
// state that carries over from one call to the next; the platform backend
// hands it to the window system (SetWindowCompositionAttribute on Windows, the
// KWin blur-behind property on X11).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The Windows structures, with their Windows names and layout.
struct ACCENT_POLICY {
    std::uint32_t AccentState = 0;
    std::uint32_t AccentFlags = 0;
    std::uint32_t GradientColor = 0;
    std::uint32_t AnimationId = 0;
};

struct WINDOWCOMPOSITIONATTRIBDATA {
    std::uint32_t Attribute = 0;
    ACCENT_POLICY* Data = nullptr;
    std::uint32_t SizeOfData = 0;
};

static_assert(sizeof(ACCENT_POLICY) == 16);

enum ACCENT_STATE : std::uint32_t {
    ACCENT_DISABLED = 0,
    ACCENT_ENABLE_GRADIENT = 1,
    ACCENT_ENABLE_TRANSPARENTGRADIENT = 2,
    ACCENT_ENABLE_BLURBEHIND = 3,
    ACCENT_ENABLE_ACRYLICBLURBEHIND = 4,
    ACCENT_INVALID_STATE = 5,
};

inline constexpr std::uint32_t WCA_ACCENT_POLICY = 19;
inline constexpr std::uint32_t kShadowFlags = 480;  // 0x1E0

// A native window handle as a number (HWND on Windows, the X window id on X11).
using NativeWindow = std::uintptr_t;

// Hands the attribute record to the window system. Results are not examined.
class CompositionBackend {
public:
    virtual ~CompositionBackend() = default;
    virtual void apply(NativeWindow window, const WINDOWCOMPOSITIONATTRIBDATA& data) = 0;
};

// The backend of this platform (composition_win.cpp, composition_linux.cpp).
// On Windows it throws std::runtime_error when user32 cannot be loaded or
// SetWindowCompositionAttribute is not found.
std::unique_ptr<CompositionBackend> make_composition_backend();

// The alpha (of 255) with which a window under an effect paints its own
// background, so that the blur behind it shows through: 0 on X11, where input
// does not depend on alpha; 1 on Windows, where a fully transparent pixel of a
// translucent (layered) window lets the mouse through to what lies behind, and
// the tile must stay draggable by the gaps between its cards.
int see_through_alpha();  // composition_win.cpp, composition_linux.cpp

// "RRGGBBAA" read as AABBGGRR. Throws std::invalid_argument unless the text is
// exactly eight hexadecimal digits.
std::uint32_t gradient_color(std::string_view rrggbbaa);

class WindowEffect {
public:
    explicit WindowEffect(std::unique_ptr<CompositionBackend> backend);
    WindowEffect(const WindowEffect&) = delete;
    WindowEffect& operator=(const WindowEffect&) = delete;

    // A transparency flag of 1 replaces the colour by "00000000". A colour that
    // is not hexadecimal throws before the policy changes.
    void setAcrylicEffect(NativeWindow hWnd, int transparent, std::string_view gradientColor = "01010100",
                          bool isEnableShadow = true, std::uint32_t animationId = 0);
    void setAeroEffect(NativeWindow hWnd);
    void removeBackgroundEffect(NativeWindow hWnd);

    const ACCENT_POLICY& policy() const { return accentPolicy; }

private:
    void send(NativeWindow hWnd);

    // The record points at the policy for the object's whole life, so both are
    // kept here and the object is neither copied nor moved.
    ACCENT_POLICY accentPolicy{};
    WINDOWCOMPOSITIONATTRIBDATA winCompAttrData{};
    std::unique_ptr<CompositionBackend> backend_;
};
