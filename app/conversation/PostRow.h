#pragma once

class Post;

// A height to assume for a transcript entry before it is drawn, from its length.
int postRowEstimate(const Post& post);
