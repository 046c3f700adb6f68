// Interface.cpp - the registration of the full library's implementation of ptIOInterface, and the
// heavy operations forwarded to it.
#include "PtIOLite.h"

#include <utility>

namespace PtIOLite {

// Lock-free, so that registration and look-up stay free of locks as the callers expect.
static_assert(std::atomic<ptIOInterface*>::is_always_lock_free, "the registration is lock-free");

std::atomic<ptIOInterface*> ptIOInterface::c_pSingleton{nullptr};

ptIOInterface::ptIOInterface() noexcept = default;

// Only the registered object gives up the registration: one exchange, so that a registration made
// on another thread between a read and a write is never overwritten.
ptIOInterface::~ptIOInterface() {
    ptIOInterface* self = this;
    c_pSingleton.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel,
                                         std::memory_order_acquire);
}

// The first registration wins, also when several objects register at once. Release, so that a
// thread that finds the object through Get sees it fully built.
void ptIOInterface::init() {
    ptIOInterface* none = nullptr;
    c_pSingleton.compare_exchange_strong(none, this, std::memory_order_acq_rel,
                                         std::memory_order_acquire);
}

ptIOInterface* ptIOInterface::Get() {
    if (ptIOInterface* registered = c_pSingleton.load(std::memory_order_acquire))
        return registered;
    // Loading the full library is what registers its implementation; what the loader returns
    // tells nothing more, the registration is looked at again.
    LoadFullLibrary();
    return c_pSingleton.load(std::memory_order_acquire);
}

namespace {

// Calls the slot on the registered implementation with the caller's arguments as they came.
template <typename... Params, typename... Args>
HRESULT Forward(bool (ptIOInterface::*slot)(Params...), Args&&... args) {
    ptIOInterface* implementation = ptIOInterface::Get();
    if (implementation == nullptr)
        return ResultFail;
    return (implementation->*slot)(std::forward<Args>(args)...) ? ResultOk : ResultFail;
}

} // namespace

HRESULT OpenRootStorage(const WideChar* path, bool flag, IStorage*& storage) {
    return Forward(&ptIOInterface::OpenRootStorage, path, flag, storage);
}

HRESULT ForceCommit(const WideChar* path, IStorage* storage) {
    return Forward(&ptIOInterface::ForceCommit, path, storage);
}

HRESULT GetQdrDependents(const WideChar* path, std::vector<WideString>& dependents,
                         std::int32_t flags) {
    return Forward(&ptIOInterface::GetQdrDependents, path, dependents, flags);
}

HRESULT GetQdrPreviewBitmap(const WideChar* path, HBITMAP* bitmap, HPALETTE* palette) {
    return Forward(&ptIOInterface::GetQdrPreviewBitmap, path, bitmap, palette);
}

} // namespace PtIOLite
