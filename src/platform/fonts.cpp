#include "platform/fonts.h"

#include <QFile>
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

// Debian's fonts-liberation, and the newer fonts-liberation2 as a second choice.
constexpr const char* kFontDirs[] = {
    "/usr/share/fonts/truetype/liberation/",
    "/usr/share/fonts/truetype/liberation2/",
};

QString Load(TFontFace& face) {
  for (const char* dir : kFontDirs) {
    const QString path = QString::fromLatin1(dir) + QString::fromLatin1(face.file);
    if (!QFile::exists(path)) continue;
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id >= 0 && !families.isEmpty()) {
      face.family = families.first();
      return {};
    }
  }
  face.family = QString::fromLatin1(face.fallback);
  return QStringLiteral(
             "The font file %1 could not be loaded (install the package "
             "fonts-liberation); a system font is used instead, so the game may look "
             "slightly different.")
      .arg(QString::fromLatin1(face.file));
}

QFont Make(const TFontFace& face, int pixel_height) {
  QFont f(face.family.isEmpty() ? QString::fromLatin1(face.fallback) : face.family);
  f.setStyleHint(face.hint);
  f.setPixelSize(pixel_height);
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

}  // namespace vortelle
