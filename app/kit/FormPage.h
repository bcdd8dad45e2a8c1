#pragma once

class QBoxLayout;
class QWidget;
class ScreenActivity;

// How a form page gives out the height its rows leave over.
enum class FormHeight
{
    // The form keeps its own height; the space stays below it.
    fitted,
    // The form takes the rest of the page.
    filling,
};

// A scrolling page: the screen's activity rows above `form`. The form's rows go into the
// returned margin-less `rows`.
QWidget* formPage(ScreenActivity& activity, QWidget* form, QBoxLayout*& rows, FormHeight height);
