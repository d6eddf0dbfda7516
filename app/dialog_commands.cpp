// The commands that open dialogs: Dial, Configure, Change HZ delimiter, Screen save, File dump,
// Help Topics and About. Their dialogs are built separately; until they are wired in here, choosing
// these menu items does nothing.
#include "app/term_window.h"

namespace tavlin {

void TTermWindow::CmDial(const TMessage&) {}
void TTermWindow::CmConfigure(const TMessage&) {}
void TTermWindow::CmChangeDelimiter(const TMessage&) {}
void TTermWindow::CmScreenSave(const TMessage&) {}
void TTermWindow::CmFileDump(const TMessage&) {}
void TTermWindow::CmHelpTopics(const TMessage&) {}
void TTermWindow::CmAbout(const TMessage&) {}

}  // namespace tavlin
