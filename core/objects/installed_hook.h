// installed_hook.h: the slot through which a lower layer reaches a hook that a higher layer
// installs at start-up.
#pragma once

namespace zolvin {

// One hook interface's slot: the interface's defaults (what a program without
// the owning layer answers) until that layer installs its implementation.
// The installer keeps the implementation alive while it is installed. Each
// hook has its own slot, so installing one layer's hook never changes another's.
template <class Hook> class InstalledHook {
public:
    // The installed implementation, else the defaults.
    Hook &current() { return installed_ ? *installed_ : defaults_; }
    // Installs the implementation; null restores the defaults.
    void install(Hook *hook) { installed_ = hook; }

private:
    Hook defaults_;             // the interface's own answers
    Hook *installed_ = nullptr; // the owning layer's answers; null for the defaults
};

} // namespace zolvin
