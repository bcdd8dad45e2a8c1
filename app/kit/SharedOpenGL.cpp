#include "app/kit/SharedOpenGL.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Exported by QtGui, declared only in its private qopenglcontext_p.h; Qt's start uses it the same
// way for Qt::AA_ShareOpenGLContexts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

QOpenGLContext* shared = nullptr;

void deleteShared()
{
    qt_gl_set_global_share_context(nullptr);
    delete std::exchange(shared, nullptr);
}

} // namespace

void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    shared = new QOpenGLContext;
    // A context that cannot be made leaves the engine drawing without OpenGL, as it would at start.
    shared->create();
    qt_gl_set_global_share_context(shared);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qAddPostRoutine(deleteShared);
}
