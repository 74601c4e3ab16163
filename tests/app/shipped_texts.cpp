// SPDX-License-Identifier: GPL-3.0-or-later
// The entries and messages a test looks at carry the shipped English texts,
// as the built purgo shows them.
#include "../support/shipped_texts.h"
