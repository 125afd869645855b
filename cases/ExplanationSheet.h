#pragma once

class QWidget;
class TCustomplPrev;

// Draws the explanation document of case KNO ("緊急やむを得ない身体拘束に関する説明書", one A4
// portrait page) between the caller's BeginDoc and EndDoc. False, with nothing drawn, when
// the case does not exist. A database error reaches the caller.
bool DrawExplanationSheet(int KNO, TCustomplPrev &Prev);

// Previews the explanation document of case KNO on A4 portrait, from which the user prints
// it; nothing when the case does not exist.
void ShowExplanationDocument(QWidget *owner, int KNO);
