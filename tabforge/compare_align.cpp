// The alignment of -compare. The longest common subsequence of the equal
// pairs is found by the usual table of suffix lengths: cell (i, j) holds
// the length for the old items from i and the new items from j. The walk
// from (0, 0) keeps an equal pair wherever it stands on one; elsewhere it
// passes over the old item when that loses nothing, else over the new
// item. The items passed over between two kept pairs form a gap, written
// as changed pairs in order and then the rest as removed or added. An
// equal pair inside a gap would make a longer subsequence, so a changed
// pair never has equal items.
//
// The tables are bounded: at most ALIGN_MAX items a side, so the cells are
// (ALIGN_MAX + 1) squared and fit in 16 bits.
#include "compare_align.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int CELLS = ALIGN_MAX + 1;

struct AlignState {
  bool equal[ALIGN_MAX][ALIGN_MAX];  // equal[i][j]: old item i equals new item j
  uint16_t length[CELLS][CELLS];     // the longest run of equal pairs from old i and new j on
  int old_count;                     // old items
  int new_count;                     // new items
};

AlignState A = {};

// Cuts a count to 0 .. ALIGN_MAX.
int bounded(int count) { return count < 0 ? 0 : count > ALIGN_MAX ? ALIGN_MAX : count; }

// Writes the gap of old items from i0 to i1 and new items from j0 to j1
// (ends excluded) at steps; the number of steps written.
int write_gap(AlignStep* steps, int i0, int i1, int j0, int j1) {
  int n = 0;
  while (i0 < i1 && j0 < j1) steps[n++] = AlignStep{ALIGN_CHANGED, i0++, j0++};
  while (i0 < i1) steps[n++] = AlignStep{ALIGN_REMOVED, i0++, -1};
  while (j0 < j1) steps[n++] = AlignStep{ALIGN_ADDED, -1, j0++};
  return n;
}

}  // namespace

void align_reset(int old_count, int new_count) {
  A.old_count = bounded(old_count);
  A.new_count = bounded(new_count);
  std::memset(A.equal, 0, sizeof A.equal);
}

void align_equal(int i, int j) {
  if (i >= 0 && i < A.old_count && j >= 0 && j < A.new_count) A.equal[i][j] = true;
}

int align_steps(AlignStep* steps) {
  const int n = A.old_count;
  const int m = A.new_count;
  for (int i = n; i >= 0; i--) {
    for (int j = m; j >= 0; j--) {
      if (i == n || j == m) {
        A.length[i][j] = 0;
      } else if (A.equal[i][j]) {
        A.length[i][j] = static_cast<uint16_t>(A.length[i + 1][j + 1] + 1);
      } else {
        const uint16_t down = A.length[i + 1][j];
        const uint16_t right = A.length[i][j + 1];
        A.length[i][j] = down >= right ? down : right;
      }
    }
  }
  int count = 0;
  int i = 0;
  int j = 0;
  int gap_i = 0;
  int gap_j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && A.equal[i][j]) {
      count += write_gap(steps + count, gap_i, i, gap_j, j);
      steps[count++] = AlignStep{ALIGN_SAME, i++, j++};
      gap_i = i;
      gap_j = j;
    } else if (j == m || (i < n && A.length[i + 1][j] >= A.length[i][j + 1])) {
      i++;
    } else {
      j++;
    }
  }
  count += write_gap(steps + count, gap_i, i, gap_j, j);
  return count;
}
