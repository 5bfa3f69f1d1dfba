/*
 * Defines the logging categories the header declares, each under a dotted name that Qt filter
 * rules match; the shared prefix lets quendral.*=false switch them off together.
 */
#include "log_categories.h"

Q_LOGGING_CATEGORY(lcApp, "quendral.app")
Q_LOGGING_CATEGORY(lcRegex, "quendral.regex")
Q_LOGGING_CATEGORY(lcOcr, "quendral.ocr")
Q_LOGGING_CATEGORY(lcPdf, "quendral.pdf")
Q_LOGGING_CATEGORY(lcExport, "quendral.export")
Q_LOGGING_CATEGORY(lcSettings, "quendral.settings")
Q_LOGGING_CATEGORY(lcAi, "quendral.ai")
Q_LOGGING_CATEGORY(lcLibrary, "quendral.library")
Q_LOGGING_CATEGORY(lcDetection, "quendral.detection")
Q_LOGGING_CATEGORY(lcWorkspace, "quendral.workspace")
Q_LOGGING_CATEGORY(lcShell, "quendral.shell")
Q_LOGGING_CATEGORY(lcAccount, "quendral.account")
