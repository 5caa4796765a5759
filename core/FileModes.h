#pragma once

// The programs' files hold password hashes, fingerprint templates and addresses: nothing they
// create may be readable by other users. Called first thing in every program and tool.
void restrictNewFileModes(); // umask 027: new files 0640 at most, folders 0750
