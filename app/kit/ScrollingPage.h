#pragma once

class QWidget;

// A page taller than its window scrolls: a frameless scroll area that keeps `page` as wide as
// itself. The focus goes to the page's controls, never to the area.
QWidget* scrolling(QWidget* page);
// Lays `content` over the whole of `owner`, edge to edge.
void fillWith(QWidget* owner, QWidget* content);
