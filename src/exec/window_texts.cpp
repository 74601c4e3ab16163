#include "exec/window_texts.h"

#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {

namespace {

constexpr KeyDefault kWindowKeys[] = {
    {"WIN_ERRORKIND", "*Error:"},
    {"WIN_SYSTEMMESSAGE", "*System message:"},
    {"WIN_WAITCAPTION", "*waiting..."},
    {"WIN_DISPLAYLOST",
     "*The display went away during the run; the run goes on without windows and takes the answers of a run "
     "nobody watches."},
    {"WIN_NODISPLAY", "*No display could be opened; the run goes on without windows:"},
    {"WIN_PAGEFILE", "*Page file"},
    {"WIN_FILETYPE", "*File"},
};

}  // namespace

std::string window_text(std::string_view key) { return table_text(kWindowKeys, "SILENT", key); }

std::vector<KeyDefault> window_text_keys() { return {std::begin(kWindowKeys), std::end(kWindowKeys)}; }

}  // namespace vp
