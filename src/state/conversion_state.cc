#include "state/conversion_state.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

ConversionState State;

namespace {

constexpr std::size_t BlockBytes = PointTable::BlockSlots * sizeof(double);
constexpr std::size_t PairBytes = 2 * BlockBytes;  // the size of a huge page

// Two blocks, on a boundary of their size so that one huge page can hold
// them: twice that much is mapped and the parts outside are given back.
// The first blocks of the tables are left to fill page by page: every run
// has them, and most files need no more than a part of them.
double* new_pair(bool first_blocks) {
  void* mapped = mmap(nullptr, 2 * PairBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<std::uintptr_t>(mapped);
  std::uintptr_t aligned = (start + PairBytes - 1) & ~std::uintptr_t{PairBytes - 1};
  if (aligned != start) munmap(mapped, aligned - start);
  std::size_t after = start + 2 * PairBytes - (aligned + PairBytes);
  if (after != 0) munmap(reinterpret_cast<void*>(aligned + PairBytes), after);
  auto* pair = reinterpret_cast<void*>(aligned);
  if (first_blocks) return static_cast<double*>(pair);
#if defined(MADV_HUGEPAGE)
  madvise(pair, PairBytes, MADV_HUGEPAGE);
#endif
  // Present at once, in one call; where the system cannot, the pages come
  // as they are first written.
#if defined(MADV_POPULATE_WRITE)
  madvise(pair, PairBytes, MADV_POPULATE_WRITE);
#else
  madvise(pair, PairBytes, 23);  // MADV_POPULATE_WRITE, from Linux 5.14
#endif
  return static_cast<double*>(pair);
}

// The second block of the last pair of each kind, until it is asked for.
double* spare_blocks[2] = {nullptr, nullptr};

}  // namespace

void PointTable::Unmap::operator()(double* block) const {
  for (double*& spare : spare_blocks)
    if (block == spare) spare = nullptr;
  munmap(block, BlockBytes);
}

PointTable::Block PointTable::new_block(std::size_t index) {
  bool first_blocks = index == 0;
  double*& spare = spare_blocks[first_blocks];
  if (double* block = spare) {
    spare = nullptr;
    return Block(block);
  }
  double* pair = new_pair(first_blocks);
  spare = pair + BlockSlots;
  return Block(pair);
}
