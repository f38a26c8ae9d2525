/*
 * Defines the shared state and maps the point tables' memory in fixed-size blocks, each unmapped
 * by its owner's deleter.
 */
#include "control/conversion_state.h"

#include <sys/mman.h>

#include <new>

ConversionState State;

namespace {

// Mapping and unmapping must use this same length.
constexpr std::size_t BlockBytes = PointTable::BlockSlots * sizeof(double);

}  // namespace

void PointTable::Unmap::operator()(double* block) const { munmap(block, BlockBytes); }

PointTable::Block PointTable::new_block() {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_POPULATE)
  flags |= MAP_POPULATE;
#endif
  void* block = mmap(nullptr, BlockBytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  // mmap signals failure by MAP_FAILED, not null; run_one reports the exception.
  if (block == MAP_FAILED) throw std::bad_alloc();
  return Block(static_cast<double*>(block));
}
