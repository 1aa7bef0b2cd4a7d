// The user interface on Windows: the system's own message boxes, beep and
// active window, and LoadStringA on the module's string-table resource.
#include "ui.h"

#include <windows.h>

// The sink's members and ours carry the names that <windows.h> maps to its
// ANSI or wide calls.
#undef MessageBox
#undef LoadString

namespace scodl {

namespace {

HINSTANCE theModule = nullptr; // the library's instance, recorded at load

HINSTANCE ModuleInstance() {
    if (theModule != nullptr) return theModule;
    // Linked into a program rather than loaded as the library: the module
    // that holds this code, whose resources the program carries.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ModuleInstance), &self);
    return self;
}

// The owner of the box under way: its window's 16-bit handle is what the
// filter passes on, the full handle is kept for the box (per thread, as
// loads on other threads may show boxes of their own).
thread_local HWND activeWindow = nullptr;

class SystemMessageSink final : public MessageSink {
  public:
    void MessageBeep(uint16_t type) override { ::MessageBeep(type); }
    WindowHandle GetActiveWindow() override {
        activeWindow = ::GetActiveWindow();
        return static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(activeWindow) & 0xFFFFu);
    }
    void MessageBox(WindowHandle owner, const char* text, const char* caption,
                    uint16_t style) override {
        HWND window = owner != 0 && owner == (reinterpret_cast<uintptr_t>(activeWindow) & 0xFFFFu)
                          ? activeWindow
                          : nullptr;
        ::MessageBoxA(window, text, caption, style);
    }
};

} // namespace

void RecordModuleInstance(void* instance) {
    theModule = static_cast<HINSTANCE>(instance);
}

MessageSink& DefaultMessageSink() {
    static SystemMessageSink sink;
    return sink;
}

int LoadString(const StringTable&, uint16_t id, char* buf, int size) {
    // The module's resource is compiled from the same list as the table.
    if (buf == nullptr || size < 1) return 0;
    return ::LoadStringA(ModuleInstance(), id, buf, size);
}

} // namespace scodl
