/*
 * Draws a screen's frames and texts in list order, so that a later item covers an earlier one, as
 * a title laid on a frame's top line does.
 */
#include "tqdata/database_description.h"

namespace tq::tqdata {

void Draw(entry::EntryScreen& screen, const std::vector<DrawItem>& items) {
  for (const DrawItem& item : items) {
    if (item.kind == DrawItem::Kind::kFrame)
      screen.Frame(item.row, item.column, item.bottom, item.right, item.doubleLine, item.attribute);
    else
      screen.Say(item.row, item.column, item.text, item.attribute);
  }
}

}  // namespace tq::tqdata
