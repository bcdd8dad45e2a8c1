#include "app/conversation/PostRow.h"

#include "client/conversation/Post.h"

#include <algorithm>

int postRowEstimate(const Post& post)
{
    // About 90 characters to a line of the column, 20 pixels a line, plus the role line.
    const qsizetype characters = std::min<qsizetype>(post.text.size(), Post::toolTextLimit);
    const qsizetype lines = characters / 90 + post.text.count(QLatin1Char('\n')) + 1;
    return int(std::min<qsizetype>(lines, 600) * 20 + 24 + post.photos.size() * 20);
}
