#pragma once
// Wine (and some adapters' drivers) fail a single call with a "device gone"
// code now and then on a busy machine while the device stays; a device that
// went away fails every call that follows. So such a code counts only when
// the next looks fail with one too.
namespace gimbal {

inline constexpr int kGoneLooks = 3;

// `pause()` waits before a look and returns false when the port is closing,
// which counts as not gone; `still_gone()` makes one look and returns true
// while the device still fails with a "gone" code.
template <typename Pause, typename Look>
bool ConfirmedGone(Pause pause, Look still_gone) {
    for (int look = 0; look < kGoneLooks; ++look)
        if (!pause() || !still_gone()) return false;
    return true;
}

}  // namespace gimbal
