#include "maps/picture_export.h"

#include <QImageWriter>
#include <QSaveFile>
#include <stdexcept>
#include <utility>

namespace vortelle {

namespace {

struct TExportFile {
  const char* caption;
  TStoredPicture picture;
  const char* file_name;
};

constexpr TExportFile kExports[] = {
    {"pm0", TStoredPicture::Title, "Cycles"},    {"pm1", TStoredPicture::Logo, "Logo"},
    {"pm2", TStoredPicture::Border, "Border"},   {"pm3", TStoredPicture::EasterEgg, "EasterEgg"},
    {"pm4", TStoredPicture::Talvori, "Talvori"},
};

}  // namespace

void WriteStoredPicture(TStoredPicture picture, const QString& file_name) {
  const auto fail = [&] {
    throw std::runtime_error("Cannot create file " + file_name.toStdString());
  };
  // Written beside the target and renamed over it, so a failed write leaves an existing file
  // whole; where no file can be made beside it, the file itself is written.
  QSaveFile file(file_name);
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) fail();
  QImageWriter writer(&file, "bmp");
  if (!writer.write(StoredPicture(picture))) {
    file.cancelWriting();
    fail();
  }
  if (!file.commit()) fail();
}

TPictureExport::TPictureExport(Writer writer) : writer_(std::move(writer)) {}

void TPictureExport::OnChar(char c) {
  if (c == '`') label1_visible_ = !label1_visible_;
  if (!label1_visible_) return;

  std::string& t = label1_caption_;
  if (t == "p") {
    if (c == 'm')
      t = "pm";
    else if (c != '\x01')
      t.clear();  // Ctrl+A keeps the "p"
  } else if (t == "pm") {
    if (c >= '0' && c <= '4')
      t = std::string("pm") + c;
    else
      t.clear();
  } else {
    t = std::string(1, c);
  }

  for (const TExportFile& e : kExports) {
    if (t != e.caption) continue;
    // "Picture Saved" only once the file is really there.
    label2_visible_ = false;
    writer_(e.picture, QString::fromLatin1(e.file_name));
    label2_visible_ = true;
    return;
  }
  label2_visible_ = false;
}

}  // namespace vortelle
