#include "host/cleanup_slots.h"

#include <limits.h>

#include <atomic>
#include <cstring>

#include "host/host_files.h"

namespace {

// Two staged files, the locks of their two names, the record of the moves,
// and room to spare.
constexpr int Slots = 8;

// A slot is written only while its flag is clear and interrupts are held.
struct CleanupSlot {
  std::atomic<bool> taken{false};
  int directory = -1;
  char name[NAME_MAX + 1];
};
static_assert(std::atomic<bool>::is_always_lock_free);

CleanupSlot slots[Slots];

}  // namespace

int claim_cleanup_slot(int directory, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < Slots; ++i) {
    CleanupSlot& slot = slots[i];
    if (slot.taken.load()) continue;
    slot.directory = directory;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.taken.store(true);
    return i;
  }
  return -1;
}

void release_cleanup_slot(int slot) {
  if (slot >= 0) slots[slot].taken.store(false);
}

void remove_cleanup_files_from_signal() noexcept {
  for (CleanupSlot& slot : slots)
    if (slot.taken.load()) remove_from_interrupt(slot.directory, slot.name);
}
