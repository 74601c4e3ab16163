// SPDX-License-Identifier: GPL-3.0-or-later
// The end-to-end cases run the built silent, which loads the shipped
// language file; the texts a test looks up are the very texts silent writes.
#include "../support/shipped_texts.h"
