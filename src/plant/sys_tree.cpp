#include "plant/sys_tree.h"

TSysTree::~TSysTree() = default;
