"""An error as SQL Server reports it: number, severity and message of an ERROR token."""


class ServerError(Exception):
    def __init__(self, number, message, severity=16, state=1):
        super().__init__(message)
        self.number = number
        self.message = message
        self.severity = severity
        self.state = state
