// The Linux composition backend: on X11, KWin's blur-behind property on the
// window, set for an effect and deleted for none, but only where the window
// manager lists the property in _NET_SUPPORTED. Anywhere else (another window
// manager, Wayland, the offscreen platform) nothing is called.
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window/window_effect.h"

#ifdef TESSLY_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef TESSLY_HAVE_XCB
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

bool advertised(xcb_connection_t* c, xcb_window_t root, xcb_atom_t supported, xcb_atom_t wanted) {
    if (supported == XCB_ATOM_NONE) return false;
    // The list is a few hundred atoms at most.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply) return false;
    bool found = false;
    if (reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n && !found; ++i) found = atoms[i] == wanted;
    }
    free(reply);
    return found;
}

class X11Composition : public CompositionBackend {
public:
    void apply(NativeWindow window, const WINDOWCOMPOSITIONATTRIBDATA& data) override {
        // The offscreen platform answers to the X11 interface too, without a
        // connection: only the xcb platform is asked.
        if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb") || !window) return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c) return;
        // Atoms live as long as the connection: ask for them once. The window
        // manager's list is asked each time, since window managers change.
        if (c != connection_) {
            connection_ = c;
            blur_ = intern(c, "_KDE_NET_WM_BLUR_BEHIND_REGION");
            supported_ = intern(c, "_NET_SUPPORTED");
        }
        const xcb_atom_t blur = blur_;
        if (blur == XCB_ATOM_NONE) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!screen || !advertised(c, screen->root, supported_, blur)) return;
        const auto id = static_cast<xcb_window_t>(window);
        if (data.Data && data.Data->AccentState != ACCENT_DISABLED) {
            // An empty region blurs the whole window.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32, 0, nullptr);
        } else {
            xcb_delete_property(c, id, blur);
        }
        xcb_flush(c);
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t blur_ = XCB_ATOM_NONE;
    xcb_atom_t supported_ = XCB_ATOM_NONE;
};
#endif

class NoComposition : public CompositionBackend {
public:
    void apply(NativeWindow, const WINDOWCOMPOSITIONATTRIBDATA&) override {}
};

}  // namespace

std::unique_ptr<CompositionBackend> make_composition_backend() {
#ifdef TESSLY_HAVE_XCB
    return std::make_unique<X11Composition>();
#else
    return std::make_unique<NoComposition>();
#endif
}

int see_through_alpha() { return 0; }
