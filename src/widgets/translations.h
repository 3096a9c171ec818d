#pragma once

// Qt's own texts (standard buttons, the file dialog, context menus) in the
// interface's language: Chinese, in the system's variant when the system
// speaks one, else simplified Chinese. The module's own texts are Chinese
// already and are not touched.
void InstallQtTranslations();
