#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace rangeconv::survey {

/// Numbers aircraft addresses 0, 1, 2, ... in the order they first come: a flat hash table,
/// cheaper than a node per aircraft and copyable as it stands.
class AddressIndex {
  public:
    explicit AddressIndex(std::size_t expected = 1024) {
        slots_.resize(std::bit_ceil(std::max<std::size_t>(16, expected * 2)));
        shift_ = 64 - std::countr_zero(slots_.size());
    }

    /// The address's number, and whether it is new.
    std::pair<std::uint32_t, bool> insert(std::uint32_t address) {
        const std::size_t i = slotOf(address);
        if (slots_[i] != 0)
            return {static_cast<std::uint32_t>(slots_[i]) - 1, false};
        const auto number = static_cast<std::uint32_t>(size_);
        slots_[i] = static_cast<std::uint64_t>(address) << 32 | (number + 1);
        // At most half full, so that probes stay short.
        if (++size_ * 2 > slots_.size())
            grow();
        return {number, true};
    }

    /// The address's number, if it has one.
    std::optional<std::uint32_t> find(std::uint32_t address) const {
        const std::uint64_t slot = slots_[slotOf(address)];
        if (slot == 0)
            return std::nullopt;
        return static_cast<std::uint32_t>(slot) - 1;
    }
    /// Asks the cache for where the address's number lies, ahead of its lookup.
    void prefetch(std::uint32_t address) const { __builtin_prefetch(&slots_[home(address)]); }

    std::size_t size() const { return size_; }
    /// Every address, at its number.
    std::vector<std::uint32_t> addresses() const {
        std::vector<std::uint32_t> byNumber(size_);
        for (const std::uint64_t slot : slots_)
            if (slot != 0)
                byNumber[static_cast<std::uint32_t>(slot) - 1] =
                    static_cast<std::uint32_t>(slot >> 32);
        return byNumber;
    }

  private:
    // The address's slot, or the empty one where it would go.
    std::size_t slotOf(std::uint32_t address) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = home(address);
        while (slots_[i] != 0 && static_cast<std::uint32_t>(slots_[i] >> 32) != address)
            i = (i + 1) & mask;
        return i;
    }

    std::size_t home(std::uint32_t address) const {
        // Fibonacci hashing: addresses of one country share their high bits.
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    void grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2);
        old.swap(slots_);
        --shift_;
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t i = home(static_cast<std::uint32_t>(slot >> 32));
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    // address << 32 | (number + 1); 0 is an empty slot.
    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
    int shift_ = 0;
};

} // namespace rangeconv::survey
