/*
 * Builds a fixed set of dark colours and gives it to the whole application, together with a style
 * that paints from the palette.
 */
#include "app/workbench/dark_palette.h"

#include <QApplication>
#include <QStyleFactory>

namespace qv::app {

QPalette DarkPalette() {
  const QColor window(0x2d, 0x2d, 0x30);
  const QColor base(0x1e, 0x1e, 0x1e);
  const QColor text(0xe6, 0xe6, 0xe6);
  const QColor muted(0x8c, 0x8c, 0x8c);
  // Roles not set below, LinkVisited for one, keep what a default-made palette gives them.
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
  palette.setColor(QPalette::ToolTipBase, QColor(0x3c, 0x3c, 0x40));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, muted);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, QColor(0xff, 0x80, 0x80));
  palette.setColor(QPalette::Light, QColor(0x55, 0x55, 0x58));
  palette.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x48));
  palette.setColor(QPalette::Mid, QColor(0x32, 0x32, 0x35));
  palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
  palette.setColor(QPalette::Shadow, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(0x6c, 0xb6, 0xff));
  // setColor without a group fills the active, inactive and disabled groups alike, so this has to
  // follow the calls above; if it ran earlier, they would overwrite the muted text and disabled
  // controls would look enabled.
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, muted);
  return palette;
}

void UseDarkPalette() {
  // create() gives null when the style is not found; the current style then stays and only the
  // colours change. setStyle takes ownership of the new style.
  if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);
  QApplication::setPalette(DarkPalette());
}

}  // namespace qv::app
