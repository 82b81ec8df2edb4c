#pragma once
// The toolkit's own texts (the buttons of message boxes, "显示详情...", the
// calendar's and the text fields' menus) in Chinese, like the rest of the
// interface: Qt's zh_CN translation, installed on the running application.

#include <QString>

// Looks for "qtbase_zh_CN.qm" among the program's read-only files (the
// "translations" folder beside the executable, as the Windows zip ships it),
// then in Qt's own translations folder (where Debian's qt6-translations-l10n
// puts it), and installs the first that loads. Returns its path, or an empty
// text when none loads (the toolkit's texts then stay English). Call it once,
// after the program directory is set.
QString load_qt_translation();
