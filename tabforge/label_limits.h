// The limits of a label: how many labels a compile takes and how long a
// name may be. The label table (labels.h), the header file (header.h) and
// the header labels of -decompile hold labels within them.
#pragma once

// Labels that one compile registers at the most.
constexpr int LABEL_MAX = 512;
// Characters of a label name at the most; a longer name is cut to them.
constexpr int LABEL_LENGTH = 16;
