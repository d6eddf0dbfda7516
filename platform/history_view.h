#pragma once
// The history window: a window of its own beside the terminal, not modal, showing the lines that
// scrolled off and the screen's lines as text. It follows new lines while scrolled to the bottom,
// finds text, lets the user select and copy, and asks the terminal to save the text.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

// What the history window asks of the terminal.
class IHistoryClient {
 public:
  virtual ~IHistoryClient() = default;
  // "Save as UTF-8 ...": the terminal asks for a file and writes the text to it.
  virtual void SaveHistoryAs() = 0;
};

class IHistoryView {
 public:
  virtual ~IHistoryView() = default;
  // Shows the window, raised over the others when it is open already.
  virtual void Show() = 0;
  // False once the user has closed it.
  virtual bool Visible() const = 0;
  // The text changed: the oldest `dropped` history lines went, `added` came after the last history
  // line, and the screen's lines are now `screen`. Lines are UTF-8, without line ends.
  virtual void Update(std::size_t dropped, const std::vector<std::string>& added,
                      const std::vector<std::string>& screen) = 0;
};

}  // namespace tavlin
