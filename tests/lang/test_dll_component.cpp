// SPDX-License-Identifier: GPL-3.0-or-later
// EXTERNAL component classes: binding the four exports, the component data
// block as the library sees it, and code 45 while reading.
#include <gtest/gtest.h>

#include <sstream>

#include "lang/dll_call.h"
#include "lang/dll_component.h"
#include "lang/model_program.h"
#include "lang/reader_errors.h"
#include "platform/dynlib.h"

namespace vp {
namespace {

// Wraps a std::string as a DllString view without copying it: an empty string goes out as a null
// pointer with length 0, and the third field is 0. The view points into the caller's string, so
// that string must outlive every use; this is why var, value, font and title below are named
// locals.
DllString ds(const std::string& s) {
  return DllString{s.empty() ? nullptr : s.data(), static_cast<int32_t>(s.size()), 0};
}

TEST(DllComponent, BindsTheFourExportsAndPassesTheDataBlock) {
  DllLoader loader({VP_TESTLIB_DIR});
  // The first dot splits library from class. The next test shows that a missing library or create
  // export gives an empty result instead.
  auto b = bind_xclass(loader, "VPTESTLIB.ECHOBOX");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->library_file, "libvptestlib.so");
  EXPECT_TRUE(b->destroy && b->get_value && b->set_value);

  const std::string var = "CHOICE", value = std::string("a\0b", 3), font = "Arial",
                    title = "Pick \"one\"";
  // The d{} value-initialisation zeroes every field not set below, and the library sees those
  // zeros, as the leading 0,0 of the settings string shows.
  XClassComponentData d{};
  d.disabled = 1;
  d.variable = ds(var);
  d.value = ds(value);
  d.height = 120;
  d.width = 240;
  d.font_size = 9;
  d.font_color = 0x112233;
  d.font_name = ds(font);
  d.bold = 1;
  d.title = ds(title);
  std::vector<std::pair<int32_t, int32_t>> calls;
  // The lambda has no captures so it converts to a plain function pointer; the calls vector
  // travels as the opaque context pointer, and each notification is appended as an (a, c) pair.
  auto notify = [](void* ctx, int32_t a, int32_t c) {
    static_cast<std::vector<std::pair<int32_t, int32_t>>*>(ctx)->emplace_back(a, c);
  };
  void* control = b->create(&d, notify, &calls);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{7, 9}}));

  // The library read every field where this side wrote it.
  const DynLib* lib = loader.load("libvptestlib.so");
  ASSERT_NE(lib, nullptr);
  // The settings export is not part of the binding, so it is fetched straight from the loaded
  // library; it has the get_value shape and fills a DllResult.
  auto settings = reinterpret_cast<XClassGetValue>(lib->symbol("XCLASS_ECHOBOX_SETTINGS"));
  ASSERT_NE(settings, nullptr);
  DllResult r{0, nullptr};
  settings(control, &r);
  // font_color 0x112233 comes back as its decimal form 1122867, and the zero byte inside the value
  // survives the round trip.
  EXPECT_EQ(std::string(r.data, r.length),
            std::string("1|CHOICE|a") + '\0' + "b|0,0,120,240|9,1122867,Arial|0010|Pick \"one\"");

  EXPECT_EQ(b->value_of(control), value);
  b->set(control, "changed");
  EXPECT_EQ(b->value_of(control), "changed");
  // Setting an empty string must read back as empty, not as the previous value.
  b->set(control, "");
  EXPECT_EQ(b->value_of(control), "");
  b->destroy(control);
}

TEST(DllComponent, MissingCreateOrLibraryFailsWith45WhileReading) {
  DllLoader loader({VP_TESTLIB_DIR});
  EXPECT_FALSE(bind_xclass(loader, "VPTESTLIB.NOCREATE"));
  EXPECT_FALSE(bind_xclass(loader, "NOSUCHLIB.ECHOBOX"));
  EXPECT_FALSE(bind_xclass(loader, "../VPTESTLIB.ECHOBOX"));

  // Each call reads a fresh Program with the component check hooked in, so every XCLASS is bound
  // while loading; only the read error code is returned and nothing is run.
  auto read = [&](const std::string& spec) {
    Program p;
    p.external_loader = external_component_check(loader);
    std::istringstream in("AREA A\nENDAREA\nDESCRIPTOR A\nEXTERNAL\nXCLASS " + spec +
                          "\nEND\nDESCRIPTORMAIN\nENDDESCRIPTOR\n");
    p.load_from(in);
    return p.error_code;
  };
  EXPECT_EQ(read("VPTESTLIB.ECHOBOX"), kErrNone);
  EXPECT_EQ(read("VPTESTLIB.NOCREATE"), kErrExternalComponent);
  // Without a dot the class is looked up in the helper library, which this
  // loader's folder does not hold.
  EXPECT_EQ(read("ECHOBOX"), kErrExternalComponent);
}

}  // namespace
}  // namespace vp
