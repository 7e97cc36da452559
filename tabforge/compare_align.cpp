// The alignment of -compare, in two passes over bounded tables.
//
// The kept pairs: a longest common subsequence of the equal pairs, by the
// usual table over the old items from i and the new items from j. Of the
// subsequences as long, the one taken leaves the fewest lines to show: a
// gap of r old and a new items shows as the larger of r and a. So each cell
// holds the best score from (i, j) on, KEPT for each pair kept less one for
// each step that is not: an old and a new item passed over together (a
// change), or one of them alone. The walk from (0, 0) takes the first step
// that reaches the cell's score, in that order: keep, pass over both, the
// old item, the new item. An equal pair inside a gap would make a longer
// subsequence, so no two items of a gap are equal.
//
// The pairs of a gap: the same table over the gap alone, each cell the
// best sum of one plus the likeness over pairs in order from (i, j) on. Its
// walk takes a pair when that reaches the best sum, else passes over the
// old item when that does, else over the new item; so where all are alike
// the items are paired from the front of the gap.
//
// At most ALIGN_MAX items a side: the tables have (ALIGN_MAX + 1) squared
// cells; a score is at most ALIGN_MAX * KEPT and a sum ALIGN_MAX *
// (ALIGN_ALIKE_MAX + 1), which fit in 32 bits.
#include "compare_align.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int CELLS = ALIGN_MAX + 1;
// The score of a kept pair: more than the steps of any alignment cost.
constexpr int32_t KEPT = 2 * ALIGN_MAX + 1;

struct AlignState {
  bool equal[ALIGN_MAX][ALIGN_MAX];   // equal[i][j]: old item i equals new item j
  uint16_t alike[ALIGN_MAX][ALIGN_MAX];  // how alike old item i and new item j of a gap are
  int32_t score[CELLS][CELLS];        // the best score of the steps from old i and new j on
  int32_t best[CELLS][CELLS];         // in a gap, the best sum of pairs from old i and new j on
  int16_t old_gap[ALIGN_MAX];         // the gap of each old item, or -1 for a kept one
  int16_t new_gap[ALIGN_MAX];         // the gap of each new item, or -1 for a kept one
  int old_count;                      // old items
  int new_count;                      // new items
};

AlignState alignment = {};

// Cuts a count to 0 .. limit.
int bounded(int count, int limit) { return count < 0 ? 0 : count > limit ? limit : count; }

// The sum that pairing old i and new j gives, with the pairs after them.
int32_t paired(int i, int j) { return 1 + alignment.alike[i][j] + alignment.best[i + 1][j + 1]; }

// Writes the steps of the gap of old items i0 to i1 and new items j0 to j1
// (ends excluded) at steps; the number of steps written.
int write_gap(AlignStep* steps, int i0, int i1, int j0, int j1) {
  for (int i = i1; i >= i0; i--) {
    for (int j = j1; j >= j0; j--) {
      if (i == i1 || j == j1) {
        alignment.best[i][j] = 0;
        continue;
      }
      int32_t most = paired(i, j);
      if (alignment.best[i + 1][j] > most) most = alignment.best[i + 1][j];
      if (alignment.best[i][j + 1] > most) most = alignment.best[i][j + 1];
      alignment.best[i][j] = most;
    }
  }
  int n = 0;
  int i = i0;
  int j = j0;
  while (i < i1 || j < j1) {
    if (i < i1 && j < j1 && alignment.best[i][j] == paired(i, j))
      steps[n++] = AlignStep{ALIGN_CHANGED, i++, j++};
    else if (j == j1 || (i < i1 && alignment.best[i][j] == alignment.best[i + 1][j]))
      steps[n++] = AlignStep{ALIGN_REMOVED, i++, -1};
    else
      steps[n++] = AlignStep{ALIGN_ADDED, -1, j++};
  }
  return n;
}

}  // namespace

void align_reset(int old_count, int new_count) {
  alignment.old_count = bounded(old_count, ALIGN_MAX);
  alignment.new_count = bounded(new_count, ALIGN_MAX);
  std::memset(alignment.equal, 0, sizeof alignment.equal);
  std::memset(alignment.alike, 0, sizeof alignment.alike);
  // Until align_keep every item lies in the one gap 0.
  std::memset(alignment.old_gap, 0, sizeof alignment.old_gap);
  std::memset(alignment.new_gap, 0, sizeof alignment.new_gap);
}

void align_equal(int i, int j) {
  if (i >= 0 && i < alignment.old_count && j >= 0 && j < alignment.new_count) alignment.equal[i][j] = true;
}

void align_keep() {
  const int n = alignment.old_count;
  const int m = alignment.new_count;
  for (int i = n; i >= 0; i--) {
    for (int j = m; j >= 0; j--) {
      if (i == n || j == m) {
        alignment.score[i][j] = -((n - i) + (m - j));
        continue;
      }
      int32_t most = alignment.score[i + 1][j + 1] + (alignment.equal[i][j] ? KEPT : -1);
      if (alignment.score[i + 1][j] - 1 > most) most = alignment.score[i + 1][j] - 1;
      if (alignment.score[i][j + 1] - 1 > most) most = alignment.score[i][j + 1] - 1;
      alignment.score[i][j] = most;
    }
  }
  int16_t gap = 0;
  int i = 0;
  int j = 0;
  while (i < n || j < m) {
    const int32_t here = alignment.score[i][j];
    if (i < n && j < m && alignment.equal[i][j] && here == alignment.score[i + 1][j + 1] + KEPT) {
      alignment.old_gap[i++] = -1;
      alignment.new_gap[j++] = -1;
      gap++;
    } else if (i < n && j < m && here == alignment.score[i + 1][j + 1] - 1) {
      alignment.old_gap[i++] = gap;
      alignment.new_gap[j++] = gap;
    } else if (j == m || (i < n && here == alignment.score[i + 1][j] - 1)) {
      alignment.old_gap[i++] = gap;
    } else {
      alignment.new_gap[j++] = gap;
    }
  }
}

bool align_in_gap(int i, int j) {
  if (i < 0 || i >= alignment.old_count || j < 0 || j >= alignment.new_count) return false;
  return alignment.old_gap[i] >= 0 && alignment.old_gap[i] == alignment.new_gap[j];
}

void align_alike(int i, int j, int likeness) {
  if (align_in_gap(i, j)) alignment.alike[i][j] = static_cast<uint16_t>(bounded(likeness, ALIGN_ALIKE_MAX));
}

int align_steps(AlignStep* steps) {
  int count = 0;
  int i = 0;
  int j = 0;
  while (i < alignment.old_count || j < alignment.new_count) {
    if (i < alignment.old_count && j < alignment.new_count && alignment.old_gap[i] < 0 && alignment.new_gap[j] < 0) {
      steps[count++] = AlignStep{ALIGN_SAME, i++, j++};
      continue;
    }
    // A gap: the old and new items up to the next kept pair.
    int i1 = i;
    int j1 = j;
    while (i1 < alignment.old_count && alignment.old_gap[i1] >= 0) i1++;
    while (j1 < alignment.new_count && alignment.new_gap[j1] >= 0) j1++;
    count += write_gap(steps + count, i, i1, j, j1);
    i = i1;
    j = j1;
  }
  return count;
}
