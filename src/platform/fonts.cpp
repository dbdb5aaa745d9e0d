#include "platform/fonts.h"

#include <QFontDatabase>

namespace vortelle {

namespace {

struct TFontFace {
  const char* file;
  const char* fallback;  // the generic family when the file is missing
  QFont::StyleHint hint;
  QString family;  // as loaded; empty until then
};

TFontFace g_sans{"LiberationSans-Regular.ttf", "sans-serif", QFont::SansSerif, {}};
TFontFace g_serif{"LiberationSerif-Regular.ttf", "serif", QFont::Serif, {}};

// The font files travel inside the program (src/platform/fonts), so no machine's installed
// fonts change a glyph.
constexpr const char* kFontDir = ":/vortelle/fonts/";

QString Load(TFontFace& face) {
  const QString path = QString::fromLatin1(kFontDir) + QString::fromLatin1(face.file);
  const int id = QFontDatabase::addApplicationFont(path);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (id >= 0 && !families.isEmpty()) {
    face.family = families.first();
    return {};
  }
  face.family = QString::fromLatin1(face.fallback);
  return QStringLiteral(
             "The font %1 could not be loaded; a system font is used instead, so the game may "
             "look slightly different.")
      .arg(QString::fromLatin1(face.file));
}

QFont Make(const TFontFace& face, int pixel_height) {
  QFont f(face.family.isEmpty() ? QString::fromLatin1(face.fallback) : face.family);
  f.setStyleHint(face.hint);
  f.setPixelSize(pixel_height);
  // The desktop's hinting settings must not move a pixel: the same outline fitting everywhere
  // (vertical only, which is also what Qt takes on a desktop that asks for nothing).
  f.setHintingPreference(QFont::PreferVerticalHinting);
  return f;
}

}  // namespace

QStringList LoadFonts() {
  QStringList problems;
  for (TFontFace* face : {&g_sans, &g_serif}) {
    if (!face->family.isEmpty()) continue;
    const QString problem = Load(*face);
    if (!problem.isEmpty()) problems << problem;
  }
  return problems;
}

QFont SansFont(int pixel_height) {
  return Make(g_sans, pixel_height);
}
QFont SerifFont(int pixel_height) {
  return Make(g_serif, pixel_height);
}
QFont PlayLabelFont() {
  return SansFont(19);
}

}  // namespace vortelle
