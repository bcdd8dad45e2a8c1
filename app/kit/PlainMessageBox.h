#pragma once

class QMessageBox;

// Shows a message box's text and informative text as plain text. The box's own text format
// leaves the informative text to guess, and a guessed rich text would draw markup from the
// server and open its links outside the link gate. Call it after the texts are set.
void makePlain(QMessageBox& box);
