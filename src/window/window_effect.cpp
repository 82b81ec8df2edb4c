/*
 * Turns a tint text into a number, keeps one accent policy, and hands the backend a record that
 * points at that policy. Each setter edits the shared policy in place and then calls send, so
 * fields that a setter leaves alone keep the value of an earlier call.
 */
#include "window/window_effect.h"

#include <cstring>
#include <stdexcept>
#include <string>

std::uint32_t gradient_color(std::string_view text) {
    if (text.size() != 8)
        throw std::invalid_argument("colour must be eight hexadecimal digits: '" + std::string(text) + "'");
    std::uint32_t rgba = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            throw std::invalid_argument("colour is not hexadecimal: '" + std::string(text) + "'");
        // Eight digits at four bits each fill the 32 bits exactly. With the reversal below,
        // "11223344" ends as 0x44332211.
        rgba = (rgba << 4) | static_cast<std::uint32_t>(digit);
    }
    // RRGGBBAA -> AABBGGRR: the byte order reverses.
    return ((rgba & 0xFFu) << 24) | ((rgba & 0xFF00u) << 8) | ((rgba >> 8) & 0xFF00u) | (rgba >> 24);
}

WindowEffect::WindowEffect(std::unique_ptr<CompositionBackend> backend) : backend_(std::move(backend)) {
    // Zero-filled, padding included: the record goes to Windows byte for byte.
    std::memset(static_cast<void*>(&accentPolicy), 0, sizeof accentPolicy);
    std::memset(static_cast<void*>(&winCompAttrData), 0, sizeof winCompAttrData);
    winCompAttrData.Attribute = WCA_ACCENT_POLICY;
    winCompAttrData.Data = &accentPolicy;
    winCompAttrData.SizeOfData = sizeof(ACCENT_POLICY);
}

void WindowEffect::setAcrylicEffect(NativeWindow hWnd, int transparent, std::string_view colour, bool isEnableShadow,
                                    std::uint32_t animationId) {
    if (transparent == 1) colour = "00000000";
    const std::uint32_t tint = gradient_color(colour);  // throws before anything changes
    accentPolicy.AccentState = ACCENT_ENABLE_ACRYLICBLURBEHIND;
    accentPolicy.GradientColor = tint;
    accentPolicy.AccentFlags = isEnableShadow ? kShadowFlags : 0;
    accentPolicy.AnimationId = animationId;
    send(hWnd);
}

void WindowEffect::setAeroEffect(NativeWindow hWnd) {
    // GradientColor and AnimationId stay as the last acrylic call left them.
    accentPolicy.AccentState = ACCENT_ENABLE_BLURBEHIND;
    accentPolicy.AccentFlags = kShadowFlags;
    send(hWnd);
}

void WindowEffect::removeBackgroundEffect(NativeWindow hWnd) {
    // Flags, tint and animation id remain in the record.
    accentPolicy.AccentState = ACCENT_DISABLED;
    send(hWnd);
}

void WindowEffect::send(NativeWindow hWnd) {
    // Without a backend the policy still changes, but nothing is sent.
    if (backend_) backend_->apply(hWnd, winCompAttrData);
}
