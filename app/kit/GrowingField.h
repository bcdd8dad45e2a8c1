#pragma once

class QPlainTextEdit;

// Makes `field` as tall as its text, between `least` and `most` lines, so short messages take
// little room and long ones scroll only past the last line allowed.
void growWithText(QPlainTextEdit& field, int least, int most);
