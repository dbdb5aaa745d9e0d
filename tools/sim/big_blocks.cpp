// Memory for vortelle-sim's big blocks (the arena's buffers, the map picture) in 2 MiB pages.
// A run first-touches about 9 MB at 1016 x 700; on a virtual machine each 4 KiB page's first
// touch can cost 10 to 30 us, more than the ten rounds' ticks together. Large pages, where the
// kernel grants them, make that a handful of faults. Everything is released with free(), so
// blocks from here and from the library's own allocations mix freely.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kBigBlock = std::size_t(1) << 20;

}  // namespace

void* operator new(std::size_t n) {
  if (n >= kBigBlock) {
    const std::size_t rounded = (n + kLargePage - 1) / kLargePage * kLargePage;
    if (void* p = std::aligned_alloc(kLargePage, rounded)) {
      madvise(p, rounded, MADV_HUGEPAGE);  // advice only: without it the pages are small
      return p;
    }
  }
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
