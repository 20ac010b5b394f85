// One message of a CMsgQue: a number (the id) and a pointer the queue never
// owns.
#pragma once

#include "UtilsApi.h"

struct UTILS_API SMessage {
    SMessage() : m_id(0), m_data(nullptr) {}
    SMessage(unsigned int id, void* data) : m_id(id), m_data(data) {}

    unsigned int m_id;
    void* m_data;
};
