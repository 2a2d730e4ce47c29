// Painting the whole form.
#pragma once

void paint_form();
