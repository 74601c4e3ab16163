// SPDX-License-Identifier: GPL-3.0-or-later
// The CHECKLIST component through its four XCLASS exports, as a descriptor
// dialog drives it: created from the component data, its value set and read
// back byte for byte, a user's click or Space reported once through the
// callback, and pointers that are not live controls ignored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "helperlib/ui/window_test_support.h"
#include "lang/dll_abi.h"

namespace vp {
namespace {

using namespace std::string_literals;

struct Checklist {
  XClassCreate create;
  XClassDestroy destroy;
  XClassGetValue get;
  XClassSetValue set;
  explicit Checklist(const testing::PurgoDll& dll)
      : create(dll.function<XClassCreate>("XCLASS_CHECKLIST_CREATE")),
        destroy(dll.function<XClassDestroy>("XCLASS_CHECKLIST_DESTROY")),
        get(dll.function<XClassGetValue>("XCLASS_CHECKLIST_GETVALUE")),
        set(dll.function<XClassSetValue>("XCLASS_CHECKLIST_SETVALUE")) {}
  bool complete() const { return create && destroy && get && set; }
  std::string value(void* c) const {
    static const char stale[] = "stale";
    DllResult r{5, stale};
    get(c, &r);
    return r.length > 0 && r.data ? std::string(r.data, static_cast<size_t>(r.length)) : std::string();
  }
  void set_value(void* c, const std::string& v) const { set(c, static_cast<int32_t>(v.size()), v.data()); }
};

void count_notify(void* context, int32_t, int32_t) { ++*static_cast<int*>(context); }

XClassComponentData component(int width, int height) {
  XClassComponentData d{};
  d.width = width;
  d.height = height;
  d.font_size = 11;
  d.bold = 1;
  d.font_color = 0x0000FF;  // red, as the toolkit writes colours
  static const char family[] = "DejaVu Sans";
  d.font_name = {family, static_cast<int32_t>(sizeof family - 1), 0};
  return d;
}

TEST(Checklist, ValueReadBackByteForByteWithFlags) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  Checklist x(dll);
  ASSERT_TRUE(x.complete());
  int notified = 0;
  const XClassComponentData d = component(220, 140);
  auto* w = static_cast<QWidget*>(x.create(&d, count_notify, &notified));
  ASSERT_NE(w, nullptr);
  auto* list = qobject_cast<QListWidget*>(w);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(w->size(), QSize(220, 140));
  EXPECT_TRUE(w->font().bold());
  EXPECT_EQ(w->font().pointSize(), 11);
  EXPECT_EQ(w->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_TRUE(w->isEnabled());

  const struct {
    std::string value;
    std::string read_back;
  } cases[] = {
      {"\x03one\0two\0\x01three\0\x02four\0"s, "\x03one\0two\0\x01three\0\x02four\0"s},
      {""s, ""s},
      {"last without end"s, "last without end\0"s},
      {"\xff\xfe name\0"s, "\xff\xfe name\0"s},  // not UTF-8: the bytes come back
  };
  for (const auto& c : cases) {
    x.set_value(w, c.value);
    EXPECT_EQ(x.value(w), c.read_back);
  }
  x.set_value(w, "\x03one\0two\0\x01three\0"s);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
  EXPECT_TRUE(list->item(0)->isSelected());
  EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(list->item(1)->isSelected());
  EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
  QApplication::processEvents();
  EXPECT_EQ(notified, 0);  // setting the value is not the user's change
  x.destroy(w);
}

TEST(Checklist, UserChangesAreReportedOnce) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  Checklist x(dll);
  int notified = 0;
  const XClassComponentData d = component(240, 160);
  QWidget host;
  auto* w = static_cast<QWidget*>(x.create(&d, count_notify, &notified));
  ASSERT_NE(w, nullptr);
  auto* list = qobject_cast<QListWidget*>(w);
  w->setParent(&host);
  host.resize(260, 180);
  host.show();
  x.set_value(w, "one\0two\0three\0"s);

  // Space on the current item checks it.
  list->setFocus();
  list->setCurrentRow(1);
  QTest::keyClick(list, Qt::Key_Space);
  QApplication::processEvents();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);

  // A click on an item's text selects it: one report.
  notified = 0;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  QApplication::processEvents();
  EXPECT_EQ(notified, 1);
  const std::string v = x.value(w);
  EXPECT_NE(v.find("\x02three\0"s), std::string::npos) << v;
  EXPECT_NE(v.find("\x01two\0"s), std::string::npos) << v;
  x.destroy(w);
}

TEST(Checklist, DisabledAndStalePointers) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  Checklist x(dll);
  XClassComponentData d = component(100, 80);
  d.disabled = 1;
  auto* w = static_cast<QWidget*>(x.create(&d, nullptr, nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isEnabled());
  x.set_value(w, "a\0"s);
  x.destroy(w);
  // A freed control and a pointer that never was one: nothing happens.
  EXPECT_EQ(x.value(w), "");
  x.set_value(w, "b\0"s);
  x.destroy(w);
  int not_a_control = 0;
  EXPECT_EQ(x.value(&not_a_control), "");
  x.set_value(&not_a_control, "c\0"s);
  EXPECT_EQ(not_a_control, 0);
  // No component data: a control of a default size all the same.
  auto* plain = static_cast<QWidget*>(x.create(nullptr, nullptr, nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_GT(plain->width(), 0);
  x.destroy(plain);
}

}  // namespace
}  // namespace vp
