#pragma once
#include <QString>
#include <functional>
#include <string>

#include "maps/stored_pictures.h"

namespace vortelle {

// Writes a stored picture as a Windows bitmap with its own size and depth (no extension is
// added to file_name); an existing file is replaced. Throws
// std::runtime_error("Cannot create file <name>") on failure, leaving an existing file as it was.
void WriteStoredPicture(TStoredPicture picture, const QString& file_name);

// The title window's hidden export: a backquote switches it on, then "p", "m" and a digit
// 0 to 4 write one stored picture to a file in the current directory. The two labels are its
// state: Label1 (visible = on, caption = what was typed) and Label2 ("Picture Saved").
class TPictureExport {
 public:
  // Writes picture to file_name or throws std::runtime_error("Cannot create file <name>").
  using Writer = std::function<void(TStoredPicture picture, const QString& file_name)>;

  explicit TPictureExport(Writer writer = WriteStoredPicture);

  // One character typed on the title window. Throws what the writer throws; the labels then
  // show the failure honestly ("Picture Saved" stays hidden).
  void OnChar(char c);

  bool Label1Visible() const { return label1_visible_; }
  const std::string& Label1Caption() const { return label1_caption_; }
  bool Label2Visible() const { return label2_visible_; }

 private:
  Writer writer_;
  bool label1_visible_ = false;
  std::string label1_caption_ = "Print Picture";
  bool label2_visible_ = false;
};

}  // namespace vortelle
