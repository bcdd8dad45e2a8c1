#pragma once

class QLabel;
class QWidget;

// Tells a screen reader that `label` names `control` beside it, as the eye reads them: a
// drop-down, a stepper or a field is heard with its label, not by its value alone. The two are
// children of one widget, as a row of the kit makes them. A label holding an "&" (server text),
// which a buddy would take for a shortcut, names the control directly instead.
void labelFor(QLabel& label, QWidget& control);
