// SPDX-License-Identifier: GPL-3.0-or-later
// The question before the Recycle Bin is emptied: Yes and No, and Enter,
// Escape and the focus all mean No.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/purgo_texts.h"
#include "app/ui/erase_question.h"
#include "exec_ui/qt_app.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

TEST(EraseQuestion, EnterEscapeAndTheFocusAnswerNo) {
  ::vp::test::qt_app();
  const std::string question = fill(message_text("msg_RecycleWarning"), {kProductTitle, kProductTitle});
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    auto d = make_erase_question(question);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    EXPECT_TRUE(d->button(ui::kMsgNo)->isDefault());
    EXPECT_FALSE(d->button(ui::kMsgYes)->isDefault());
    EXPECT_TRUE(d->button(ui::kMsgNo)->hasFocus());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.get(), static_cast<Qt::Key>(key));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->pressed(), ui::kMsgNo);
  }
}

}  // namespace
}  // namespace vp::purgo
