// STUB (lead, temporary)
#pragma once
namespace quill { bool IsSocketDescriptor(int fd); }
