// The main window's pictures are drawn when first painted and let go while the window is hidden,
// and so is the window's drawing surface; showing it again draws the same window pixel for pixel.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QTest>

#include "frontend/qt/PictureBox.h"
#include "tests/qt/QtWindows.h"

namespace {

using frontend::qt::PictureBox;
using korvel_test::QtWindows;

// The header and the street map, always in view (the logo lies under the status group while a
// device is linked; the board is tested with its page).
const char* const kPictures[] = {"Image1", "Image2"};

void showAndPaint(QWidget& window) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
}

QImage surface(QWidget& window) { return window.grab().toImage(); }

TEST(Pictures, DrawnAtTheFirstShowingAndLetGoWhileHidden) {
  QtWindows w;
  // Built but never shown, as a start hidden in the tray leaves it: no picture drawn.
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    auto* box = w.in<PictureBox>(w.main, name);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->holdsPicture());
  }
  showAndPaint(w.main);
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(w.in<PictureBox>(w.main, name)->holdsPicture());
  }
  const QImage first = surface(w.main);

  w.main.hide();
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(w.in<PictureBox>(w.main, name)->holdsPicture());
  }
  // The drawing surface is let go too: what is left of it is a pixel.
  EXPECT_LE(w.main.backingStore()->size().width() * w.main.backingStore()->size().height(), 1);

  showAndPaint(w.main);
  EXPECT_EQ(w.main.backingStore()->size(), w.main.size());
  const QImage again = surface(w.main);
  ASSERT_EQ(again.size(), first.size());
  EXPECT_TRUE(again == first) << "the window looks different after it was hidden and shown again";
  w.main.hide();
}

TEST(Pictures, TheBoardGoesWithItsPageOfTheNavigationBar) {
  QtWindows w;
  w.m().JvOutlookBar1.userOpenPage(0);
  showAndPaint(w.main);
  auto* board = w.in<PictureBox>(w.main, "OutlookBoardPage");
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->isVisible());
  EXPECT_TRUE(board->holdsPicture());
  w.m().JvOutlookBar1.userOpenPage(1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(board->isVisible());
  EXPECT_FALSE(board->holdsPicture());
  w.m().JvOutlookBar1.userOpenPage(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(board->isVisible());
  EXPECT_TRUE(board->holdsPicture());
  w.main.hide();
}

}  // namespace
