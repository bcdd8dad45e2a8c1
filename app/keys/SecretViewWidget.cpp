/*
 * Shows a secret in a selectable label and passes it to the copy callback on request. The label is
 * the one place where this class keeps the text, so emptying it on the way out is enough to drop
 * it here. Copying and closing are both left to the callbacks given by the creator.
 */
#include "app/keys/SecretViewWidget.h"

#include "app/keys/KeysLook.h"
#include "app/kit/FormLook.h"
#include "app/kit/SelectableText.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SecretViewWidget::SecretViewWidget(const QString& secret, std::function<void(const QString&)> copy,
                                   std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_secret(FormLook::monospaced(secret, 1.0))
{
    setObjectName(QStringLiteral("api-key-secret-view"));
    setMinimumWidth(460);
    m_secret->setObjectName(QStringLiteral("api-key-secret"));
    auto* copyButton =
        new QPushButton(symbol(QStringLiteral("doc.on.doc")), QStringLiteral("Copy"));
    copyButton->setObjectName(QStringLiteral("api-key-copy"));
    // Reads the label at the time of the click instead of capturing the secret, which would keep a
    // second copy in the handler after the label is emptied.
    connect(copyButton, &QPushButton::clicked, this, [this, copy] { copy(m_secret->text()); });
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("api-key-done"));
    done->setDefault(true);
    // The label is emptied before close() runs, so the text is gone from it even if the widget
    // stays alive for a while after closing.
    connect(done, &QPushButton::clicked, this, [this, close] {
        m_secret->setText({});
        close();
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(KeysLook::title(QStringLiteral("Your new key")));
    bar->addStretch(1);
    bar->addWidget(done);
    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(m_secret);
    column->addWidget(copyButton, 0, Qt::AlignLeft);
    column->addWidget(KeysLook::caption(QStringLiteral("Copy it now. It is not shown again.")));
    column->addStretch(1);
}
