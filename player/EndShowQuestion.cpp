/*
 * Builds the end-show question from the header's texts with No as both default and Escape button,
 * and reports whether Yes was chosen.
 */
#include "player/EndShowQuestion.h"

#include <QMessageBox>

namespace torvane {

bool AskEndShow(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(EndShowCaption),
                    QString::fromUtf8(EndShowText), QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QString::fromUtf8(EndShowObjectName));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace torvane
